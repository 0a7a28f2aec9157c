// The program. Until the application's own windows exist it shows the demo form.
#include "app/demo_form.h"

int main(int argc, char** argv) { return klv::app::RunDemo(argc, argv); }
