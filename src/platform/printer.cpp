// The printer service in use, the bounds put on its answers, and the CUPS
// service.
#include "platform/printer.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <utility>

#ifdef QORVEX_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace QorvexR::platform {
namespace {

// Guards the service slot and is held through each whole query, so queries run one at a time. It
// is not recursive: a service must not call the query functions from its own methods.
std::mutex& ServiceMutex() {
  static std::mutex m;
  return m;
}
// Empty until the first query or SetPrinterService. Setting a null service empties it again, and
// the next query then makes the CUPS service anew.
std::unique_ptr<PrinterService>& ServiceSlot() {
  static std::unique_ptr<PrinterService> service;
  return service;
}
// The service in use, made on first use; call with the mutex held.
PrinterService& Service() {
  std::unique_ptr<PrinterService>& s = ServiceSlot();
  if (!s) s = MakeCupsPrinterService();
  return *s;
}

// Rejects zero and negative sizes as well as those over the limit.
bool SaneSize(std::int32_t tenths) { return tenths >= 1 && tenths <= kMaxPaperTenths; }

void BoundPaper(PrinterPaper& p) {
  p.name = CutUtf8(p.name, kMaxPrinterName);
  // A code outside 0 to 32767 becomes 0 while the paper itself is kept.
  if (p.code < 0 || p.code > 0x7FFF) p.code = 0;
}

#ifdef QORVEX_HAVE_CUPS

// hundredths of a millimetre to tenths, rounded; 0 for what is no size.
std::int32_t Tenths(int hundredths) {
  if (hundredths <= 0) return 0;
  // Adding 5 rounds to the nearest tenth: 21594 gives 2159 and 21595 gives 2160. The wider type
  // keeps the addition from overflowing near the top of int.
  return static_cast<std::int32_t>((static_cast<long long>(hundredths) + 5) / 10);
}

// One connection to the server and one destination on it.
class CupsQuery {
 public:
  // A failed connection is not reported here: http_ stays null and Open then returns false.
  explicit CupsQuery(const std::string& server) {
    const char* host = server.empty() ? cupsServer() : server.c_str();
    if (host == nullptr || *host == '\0') return;
    int port = ippPort();
    std::string name(host);
    // host:port (a socket path starts with '/' and keeps its colons).
    if (name[0] != '/') {
      const std::size_t colon = name.rfind(':');
      // Only a single colon with something after it separates a port: "host:8631" gives port 8631,
      // while an IPv6 address such as "::1" has several colons and is passed on whole with the
      // default port.
      if (colon != std::string::npos && name.find(':') == colon && colon + 1 < name.size()) {
        port = std::atoi(name.c_str() + colon + 1);
        name.resize(colon);
      }
    }
    http_ = httpConnect2(name.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1, kTimeoutMs, nullptr);
  }
  // Releases in reverse order of acquisition. A query that failed halfway leaves the later
  // pointers null, so each one is tested.
  ~CupsQuery() {
    if (info_ != nullptr) cupsFreeDestInfo(info_);
    if (dest_ != nullptr) cupsFreeDests(1, dest_);
    if (http_ != nullptr) httpClose(http_);
  }
  CupsQuery(const CupsQuery&) = delete;
  CupsQuery& operator=(const CupsQuery&) = delete;

  // Looks up a destination; an empty name is the default one.
  bool Open(std::string_view name) {
    if (http_ == nullptr) return false;
    // The view need not end in a zero byte, which the C call requires.
    const std::string n(name);
    dest_ = cupsGetNamedDest(http_, n.empty() ? nullptr : n.c_str(), nullptr);
    if (dest_ == nullptr || dest_->name == nullptr) return false;
    info_ = cupsCopyDestInfo(http_, dest_);
    return info_ != nullptr;
  }
  // Valid only after Open has returned true, which ensures that dest_ and its name are not null.
  std::string Name() const { return dest_->name; }

  // The papers of the destination's media database.
  void Papers(std::vector<PrinterPaper>& out) {
    const int n = cupsGetDestMediaCount(http_, dest_, info_, CUPS_MEDIA_FLAGS_DEFAULT);
    // The limit counts papers added, not indexes tried, so an entry that cannot be read uses up no
    // place.
    for (int i = 0; i < n && out.size() < kMaxPapers; ++i) {
      cups_size_t size{};
      if (!cupsGetDestMediaByIndex(http_, dest_, info_, i, CUPS_MEDIA_FLAGS_DEFAULT, &size)) continue;
      out.push_back(Paper(size));
    }
  }
  // The destination's default paper; false when it states none.
  bool DefaultPaper(PrinterPaper& out) {
    ipp_attribute_t* a = cupsFindDestDefault(http_, dest_, info_, "media");
    const char* media = a != nullptr ? ippGetString(a, 0, nullptr) : nullptr;
    cups_size_t size{};
    // The default attribute gives only a media name; its dimensions come from this second lookup,
    // and out is written only if both succeed.
    if (media == nullptr ||
        !cupsGetDestMediaByName(http_, dest_, info_, media, CUPS_MEDIA_FLAGS_DEFAULT, &size))
      return false;
    out = Paper(size);
    return true;
  }
  ipp_attribute_t* Default(const char* attr) { return cupsFindDestDefault(http_, dest_, info_, attr); }

 private:
  static constexpr int kTimeoutMs = 5000;

  // A paper named as the page description names it (the PWG table's
  // keyword: "A4", "Letter"), else by the server's description.
  PrinterPaper Paper(cups_size_t size) {
    // Sets the name and the two dimensions; code keeps the value PrinterPaper starts with.
    PrinterPaper p;
    p.width = Tenths(size.width);
    p.length = Tenths(size.length);
    const pwg_media_t* pwg = pwgMediaForPWG(size.media);
    if (pwg != nullptr && pwg->ppd != nullptr && *pwg->ppd != '\0') {
      p.name = pwg->ppd;
    } else if (const char* text = cupsLocalizeDestMedia(http_, dest_, info_, CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
      p.name = text;
    } else {
      p.name = size.media;
    }
    return p;
  }

  http_t* http_ = nullptr;
  cups_dest_t* dest_ = nullptr;
  cups_dinfo_t* info_ = nullptr;
};

class CupsPrinterService final : public PrinterService {
 public:
  explicit CupsPrinterService(std::string server) : server_(std::move(server)) {}

  bool GetSettings(std::string_view name, PrinterSettings& out) override {
    // An empty name would make Open choose the default printer, so it is refused here.
    if (name.empty()) return false;
    CupsQuery q(server_);
    if (!q.Open(name)) return false;
    // Starts from the initial values, so an attribute the printer does not state, or states with a
    // value not recognised below, leaves its field unchanged.
    out = PrinterSettings{};
    out.name = q.Name();
    // The result is ignored because a printer without a default paper still has usable settings.
    q.DefaultPaper(out.paper);
    if (ipp_attribute_t* a = q.Default("orientation-requested")) {
      const int v = ippGetInteger(a, 0);
      // Reversed orientations count as their plain ones: 1 for both portraits, 2 for both
      // landscapes.
      if (v == IPP_ORIENT_PORTRAIT || v == IPP_ORIENT_REVERSE_PORTRAIT) out.orientation = 1;
      if (v == IPP_ORIENT_LANDSCAPE || v == IPP_ORIENT_REVERSE_LANDSCAPE) out.orientation = 2;
    }
    if (ipp_attribute_t* a = q.Default("copies")) {
      const int v = ippGetInteger(a, 0);
      if (v >= 1 && v <= 0x7FFF) out.copies = v;
    }
    if (ipp_attribute_t* a = q.Default("printer-resolution")) {
      ipp_res_t units{};
      int y = 0;
      int x = ippGetResolution(a, 0, &y, &units);
      if (units == IPP_RES_PER_CM) {
        // Dots per centimetre become dots per inch: 118 * 2.54 = 299.72, rounded to 300.
        x = static_cast<int>(std::lround(x * 2.54));
        y = static_cast<int>(std::lround(y * 2.54));
      }
      // The two resolutions are stored as a pair or not at all.
      if (x >= 1 && x <= 0x7FFF && y >= 1 && y <= 0x7FFF) {
        out.xDpi = x;
        out.yDpi = y;
      }
    }
    if (const std::string v = Keyword(q.Default("print-color-mode")); !v.empty()) {
      if (v == "monochrome") out.color = 1;
      if (v == "color") out.color = 2;
    }
    if (const std::string v = Keyword(q.Default("sides")); !v.empty()) {
      if (v == "one-sided") out.duplex = 1;
      if (v == "two-sided-long-edge") out.duplex = 2;
      if (v == "two-sided-short-edge") out.duplex = 3;
    }
    if (Keyword(q.Default("multiple-document-handling")) == "separate-documents-collated-copies") out.collate = 1;
    return true;
  }

  bool GetDefaultPrinter(std::string& name) override {
    CupsQuery q(server_);
    // The empty name asks Open for the default destination.
    if (!q.Open({})) return false;
    name = q.Name();
    return true;
  }

  bool GetPapers(std::string_view name, std::vector<PrinterPaper>& out) override {
    if (name.empty()) return false;
    CupsQuery q(server_);
    if (!q.Open(name)) return false;
    // Cleared only once the printer has been opened, so a failed call leaves the caller's list
    // alone.
    out.clear();
    q.Papers(out);
    return true;
  }

 private:
  // Turns a missing attribute or value into an empty string, which the callers treat as not
  // stated.
  static std::string Keyword(ipp_attribute_t* a) {
    const char* s = a != nullptr ? ippGetString(a, 0, nullptr) : nullptr;
    return s != nullptr ? s : "";
  }

  std::string server_;
};

#else  // no libcups: no printers

// Stands in when CUPS is not built in, so the rest of the code needs no conditions: every query
// fails and leaves its output untouched.
class CupsPrinterService final : public PrinterService {
 public:
  explicit CupsPrinterService(std::string) {}
  bool GetSettings(std::string_view, PrinterSettings&) override { return false; }
  bool GetDefaultPrinter(std::string&) override { return false; }
  bool GetPapers(std::string_view, std::vector<PrinterPaper>&) override { return false; }
};

#endif

}  // namespace

// Shortens text to at most max bytes without splitting a UTF-8 character. With max 2, the bytes 61
// C3 A9 would be cut before A9, a continuation byte, so the cut moves back to 1 and only 61
// remains.
std::string CutUtf8(std::string_view text, std::size_t max) {
  if (text.size() <= max) return std::string(text);
  std::size_t cut = max;
  // Back over continuation bytes to the start of the character cut through.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut));
}

bool CupsBuiltIn() {
#ifdef QORVEX_HAVE_CUPS
  return true;
#else
  return false;
#endif
}

// An empty server name makes each query use the server CUPS itself is configured with.
std::unique_ptr<PrinterService> MakeCupsPrinterService(std::string server) {
  return std::make_unique<CupsPrinterService>(std::move(server));
}

// Waits for a running query to finish, then hands the old service to the caller, so its destructor
// runs after the mutex is released. The result is null when no service had been set or made yet.
std::unique_ptr<PrinterService> SetPrinterService(std::unique_ptr<PrinterService> service) {
  std::lock_guard<std::mutex> lock(ServiceMutex());
  std::unique_ptr<PrinterService> old = std::move(ServiceSlot());
  ServiceSlot() = std::move(service);
  return old;
}

bool QueryPrinterSettings(std::string_view name, PrinterSettings& out) {
  std::lock_guard<std::mutex> lock(ServiceMutex());
  // Filled and checked apart from out, which is therefore unchanged on failure.
  PrinterSettings s;
  if (!Service().GetSettings(name, s)) return false;
  s.name = CutUtf8(s.name, kMaxPrinterName);
  BoundPaper(s.paper);
  // One bad dimension discards the whole paper, name and code included, so no half-valid paper
  // gets out.
  if (!SaneSize(s.paper.width) || !SaneSize(s.paper.length)) s.paper = PrinterPaper{};
  // A value outside its range becomes 0 and is not clamped to the nearest limit: a duplex of 7
  // gives 0, not 3.
  auto keep = [](std::int32_t& v, std::int32_t lo, std::int32_t hi) {
    if (v < lo || v > hi) v = 0;
  };
  keep(s.orientation, 1, 2);
  keep(s.copies, 1, 0x7FFF);
  keep(s.xDpi, 1, 0x7FFF);
  keep(s.yDpi, 1, 0x7FFF);
  keep(s.color, 1, 2);
  keep(s.duplex, 1, 3);
  keep(s.collate, 0, 1);
  out = std::move(s);
  return true;
}

bool QueryDefaultPrinter(std::string& name) {
  std::lock_guard<std::mutex> lock(ServiceMutex());
  std::string n;
  // A service that reports success with an empty name is treated as having no default printer.
  if (!Service().GetDefaultPrinter(n) || n.empty()) return false;
  name = CutUtf8(n, kMaxPrinterName);
  return true;
}

bool QueryPrinterPapers(std::string_view name, std::vector<PrinterPaper>& out) {
  std::lock_guard<std::mutex> lock(ServiceMutex());
  std::vector<PrinterPaper> papers;
  if (!Service().GetPapers(name, papers)) return false;
  out.clear();
  for (PrinterPaper& p : papers) {
    // Counted after bad sizes are dropped, so these do not take the place of valid papers.
    if (out.size() == kMaxPapers) break;
    if (!SaneSize(p.width) || !SaneSize(p.length)) continue;
    BoundPaper(p);
    out.push_back(std::move(p));
  }
  // A printer whose papers were all dropped still succeeds, with an empty list.
  return true;
}

}  // namespace QorvexR::platform
