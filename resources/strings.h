// The program's numbered texts, asked for by number when shown.
#pragma once

#include <string>

// The text numbered `id` (997 to 1093); empty for a number the table lacks.
std::string LoadStr(int id);
