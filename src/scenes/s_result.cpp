#include "scenes/s_result.h"

void S_Result::Initialize() {}
void S_Result::Finalize() {}
void S_Result::Update() {}
void S_Result::Draw() {}
