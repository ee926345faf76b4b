// With arguments the program converts on the engine alone (no display);
// without, it starts the windows.
#include <cstdio>

#ifdef SORVEX_WITH_UI
#include "app/ui/start_windows.h"
#endif

int main(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr, "Sorvex: de opdrachtregel-conversie is nog niet beschikbaar.\n");
    return 2;
  }
#ifdef SORVEX_WITH_UI
  return sorvex::ui::StartWindows(argc, argv);
#else
  std::fprintf(stderr, "Sorvex is zonder vensters gebouwd.\n");
  return 2;
#endif
}
