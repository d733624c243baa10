#include "foundation/widgets/CorvaneApplication.h"
#include "shell/Program.h"

int main(int argc, char** argv)
{
    CorvaneApplication app(argc, argv);
    return RunTalveraCorvane(app);
}
