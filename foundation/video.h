// video.h - the video player: full-screen movies from the video folder.
//
// No player is built yet: nothing is ever open, so closing has nothing to do.
#pragma once

// Closes the playing movie's device (the window procedure calls it for the player's
// notification). Safe when nothing plays.
void closeMovie();
