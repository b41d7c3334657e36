#include "app/application.h"

int main(int argc, char** argv)
{
    return kestrova::RunProgram(argc, argv);
}
