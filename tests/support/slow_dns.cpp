// Preloaded into a process under test: names under "slow-dns.test", and the
// names listed in LUMITREL_SLOW_NAMES (comma-separated), take 30 seconds to
// fail, as a lookup does when the name server does not answer. Every other
// name goes to the C library.
#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** res) {
  bool listed = false;
  if (const char* names = std::getenv("LUMITREL_SLOW_NAMES"); names && node) {
    std::string_view rest(names);
    while (!rest.empty() && !listed) {
      const size_t comma = rest.find(',');
      listed = rest.substr(0, comma) == node;
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  }
  if (node && (listed || std::string_view(node).ends_with("slow-dns.test"))) {
    sleep(30);
    return EAI_AGAIN;
  }
  using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return real ? real(node, service, hints, res) : EAI_FAIL;
}
