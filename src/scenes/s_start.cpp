#include "scenes/s_start.h"

void S_Start::Initialize() {}
void S_Start::Finalize() {}
void S_Start::Update() {}
void S_Start::Draw() {}
