// dvisitor LOGPATH: writes today's visitors of a Tornado BBS as the
// bulletin dvisitor.txt.

#include "platform/platform.h"
#include "run/run.h"

int main(int argc, char** argv) {
  std::unique_ptr<dvisitor::Platform> platform = dvisitor::systemPlatform();
  return dvisitor::run(*platform, dvisitor::commandTail(argc, argv));
}
