#include "scenes/s_game.h"

void S_Game::Initialize() {}
void S_Game::Finalize() {}
void S_Game::Update() {}
void S_Game::Draw() {}
