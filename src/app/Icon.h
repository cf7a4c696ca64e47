// The program's icon: a strip of film, drawn in code so the program needs no resource files.
#pragma once

#include <QIcon>

QIcon ProgramIcon();
