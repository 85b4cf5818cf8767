// freeviewer.h - CFreeViewer, the keyboard-driven camera of the editors and debug views: it flies
// in the horizontal plane along its heading, rises and sinks, turns, and changes its view value,
// with two speed modifiers. Owners call update once per frame and copy its position, angles and
// view value into their camera.
//
// Keys are read with CKeyboard::isDown by scan code; the step is the game's frame time. Main
// thread only.
#pragma once

class CFreeViewer {
public:
    // Position and angles 0, view value 28.0.
    CFreeViewer();

    // Reads the keys once and moves the viewer. k = frame time x 0.05 with Alt (56) down, else
    // x 10 with left Shift (42) down, else the frame time; turns are k x pi, moves k x 8 units,
    // view steps k x 30. Keys, each on its own and in this order: keypad 1 (79) / 3 (81) turn
    // the heading down / up; keypad 8 (72) / 2 (80) move along / against the heading; keypad 4
    // (75) / 6 (77) move to the left / right of it; Q (16) / A (30) rise / sink; F5 (63) / F8
    // (66) pitch down / up; keypad 7 (71) / 9 (73) roll; minus (12) / equals (13) lower / raise
    // the view value; keypad 5 (76) zeroes the three angles. Moves use the heading after this
    // call's turns.
    void update();

    float x, y, z;   // position, world units
    float pitch;     // radians, in the order the renderer's camera takes them
    float heading;   // radians; also the direction of travel
    float roll;      // radians
    float viewAngle; // the camera's view value (a lens in millimetres)
};
