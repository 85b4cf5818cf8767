// video.h - the video player: a movie file played full screen until it ends or a key is typed.
//
// The movie's frames are decoded by the host layer (platform/moviedecoder.h), drawn into the
// frame buffer centred on the screen (at twice their size when the screen is wider than 400 or
// higher than 300 pixels) and shown one page present per movie frame, at the movie's frame
// rate. Its sound track, when it has one the host can decode and a wave output to play it on,
// plays from the first picture on the host's default output (not through the sound system,
// which starts later), about half a second of it queued ahead of the player. The movie ends
// when both its pictures and its sound are over: the player then posts its notification to the
// window; the window procedure answers it with closeMovie, which ends the playback, pictures
// and sound together. Main thread only.
#pragma once

// Plays folder\file (a program path). Returns 0 when the file does not exist (nothing shown)
// and 1 otherwise, also when it is not a movie that can be played (then the box
// "Unable to open .AVI!" is shown). Ends at the movie's end or when a character is typed
// (a mouse click does not end it); afterwards the frame is cleared and presented and every
// pending input is cleared.
int playMovie(const char* folder, const char* file);

// Closes the open movie; the playback ends and its sound stops. Safe when nothing is open.
void closeMovie();

// The single steps of playMovie (nothing else calls them):
// opens the movie at the program path (the box on failure); 1 when it is open.
int openMovie(const char* path);
// play != 0 starts (or resumes) the playback, play == 0 pauses it.
void toggleMovie(int play);
// Places the movie in the middle of the screen: its size, doubled when the screen is wider
// than 400 or higher than 300, and the top-left corner (screen width / 2 - width / 2,
// screen height / 2 - height / 2).
void centreMovie();

// Test support: the movie's place on the screen (as centreMovie set it), whether a movie is
// open and playing, and whether its sound plays.
struct SMovieRect {
    int x, y, width, height;
};
SMovieRect movieRect();
int movieOpen();
int moviePlaying();
int movieSoundPlaying();
