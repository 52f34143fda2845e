// Entry point of the veloria executable.
#include "app/app.h"

int main(int argc, char** argv) { return veloria::RunMain(argc, argv); }
