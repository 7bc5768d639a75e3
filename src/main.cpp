// dvisitor LOGPATH: writes today's visitors of a Tornado BBS as the
// bulletin dvisitor.txt.

#include "platform/platform.h"
#include "cli/command_line.h"

int main(int argc, char** argv) {
  std::unique_ptr<dvisitor::Platform> platform = dvisitor::systemPlatform();
  return dvisitor::run(*platform, dvisitor::commandArguments(argc, argv));
}
