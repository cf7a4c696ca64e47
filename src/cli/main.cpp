// flickwright-build: the batch builder. Builds a movie of any kind the window writes, from
// still images, file lists, projects and concat scripts, with the same builder as the program's
// window; see README.md next to this file.
#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

#include "cli/BatchRun.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return RunBatchBuild(QCoreApplication::arguments(), stdout, stderr, ::isatty(2) != 0);
}
