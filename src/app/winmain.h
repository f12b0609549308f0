// The game's entry point and only loop. The four arguments are those of a desktop entry point;
// none is used.
#pragma once

int WinMain(void* hInstance, void* hPrevInstance, char* lpCmdLine, int nCmdShow);

// Everything the game keeps between runs back to its program-start state, so that a test or a
// tool can run WinMain again in the same process.
void ResetGameState();
