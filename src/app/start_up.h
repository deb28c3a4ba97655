// The program's start and end around the message loop, shared by main and the program's tests.
#pragma once

class TApplication;
class TMusicStand;

// Hands the application object the arguments as the shell passed them (argv[0] the
// program's name), gives it the program's title, and creates the main window and the About
// box, in that order, as the program starts; the commands for playing from the screen come
// with the main window.
void StartProgram(TApplication& application, int argc, char* argv[]);

// Destroys the About box, the main window's commands and then the main window.
void EndProgram();

// The main window's commands for playing from the screen, between the two.
TMusicStand& MusicStand();
