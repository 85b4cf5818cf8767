// coursemenu.h - the course system: its menu (load, save, import, view, rotate, scale, remove
// bank, loop flag) and the course viewer, a free-fly view over a course with a keyframed model
// riding it. Both run modally until Escape and work on what the caller owns. Main thread only.
#pragma once

class CCourse;
class CKeyFramedModel;

// The menu "Morvex Course system menu" on the course until Escape. Its file name and browse
// folders start empty each time it opens.
void courseMenu(CCourse* course);

// The viewer over a course of at least one frame: the free viewer 100 units back along z; t (in
// frames) advances 20 frames a second and wraps into [0, n). Keys: Esc leaves, P pauses, R rides
// the course, S draws the set in place of the reference lattice, "." and "," step one frame.
// The model (or null) is drawn at frame 0 of its animation on the course unless riding. While
// it runs the set's lightingOverride is 1; on leaving it and the world's draw mode are 0 and
// the keyboard is cleared.
void viewCourse(CCourse* course, CKeyFramedModel* model);
