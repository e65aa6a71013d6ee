// Answers the renderer check as the viewer does when started with the check's argument.
#include "display/renderer_check.h"

int main(int argc, char** argv) {
  int status = 2;
  orvane::display::AnswerRendererCheck(argc, argv, &status);
  return status;
}
