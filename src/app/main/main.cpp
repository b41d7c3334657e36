/*
 * Makes the main window's start-up object and runs the program with it.
 */
#include "app/application.h"
#include "ui/main/main_window_startup.h"

int main(int argc, char** argv)
{
    kestrova::MainWindowStartup window;
    return kestrova::runProgram(argc, argv, window);
}
