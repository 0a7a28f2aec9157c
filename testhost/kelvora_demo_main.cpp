// The component demo: a host form showing the edit control and its companions, the bars
// and the docking panels on the documents given on the command line. The components'
// end-to-end tests drive it.
#include "testhost/demo_form.h"

int main(int argc, char** argv) { return klv::app::RunDemo(argc, argv); }
