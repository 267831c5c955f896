/*
 * Builds Startup, then makes exec()'s result the process exit code.
 */
#include "app/Startup.h"

int main(int argc, char* argv[])
{
    Startup startup(argc, argv);
    return startup.exec();
}
