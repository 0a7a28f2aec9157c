// The program. Until the application's own windows exist it shows the demo window.
#include "app/demo_window.h"

int main(int argc, char** argv) { return klv::app::RunDemo(argc, argv); }
