// startgame.h - starting a game: the network game's host and join operations of CGame
// (CGame::hostNetworkGame, CGame::joinNetworkGame, declared with CGame in game/game.h) and what
// they offer. Main thread only.
//
// Hosting: the network game hosts (an error box "Can't init network to host game." when it
// cannot), the file chooser asks for the mission ("Select mission to play", world\*.msn), and
// the mission runs for as long as the lobby starts a game; the game is then left with
// handshake. Joining: the prompt "Enter Server IP" (up to 100 characters, from
// NET_DEFAULT_SERVER) asks again after the box "Invalid dotted decimal string: %s" until the
// text is an address or the prompt is cancelled; then the same as hosting after a join.
#pragma once

// The server address the join prompt offers first.
constexpr const char* NET_DEFAULT_SERVER = "127.0.0.1";
