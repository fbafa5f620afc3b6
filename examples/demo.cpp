// Creates a small book, then lists the sheets of an existing workbook.
//
//   qorvex_demo NEW.xls EXISTING.xls
#include <qorvex/qorvex.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s NEW.xls EXISTING.xls\n", argv[0]);
    return 2;
  }
  QorvexR::Qorvex xl;

  if (xl.CreateBook(argv[1], 3, QorvexR::ver2003) < 0) {
    std::fprintf(stderr, "CreateBook %s: %d %s\n", argv[1], xl.ErrorNo(), xl.ErrorMessage().c_str());
    return 1;
  }
  xl.CloseBook(true);
  if (xl.ErrorNo() != QorvexR::errNoError) {
    std::fprintf(stderr, "CloseBook: %d %s\n", xl.ErrorNo(), xl.ErrorMessage().c_str());
    return 1;
  }
  std::printf("created %s\n", argv[1]);

  if (xl.ReadBook(argv[2]) < 0) {
    std::fprintf(stderr, "ReadBook %s: %d %s\n", argv[2], xl.ErrorNo(), xl.ErrorMessage().c_str());
    return 1;
  }
  std::int32_t version = -1;
  xl.GetVersionExA(version);
  std::printf("%s: %s\n", argv[2], version == 95 ? "BIFF5" : "BIFF8");
  xl.CloseBook(false);
  return 0;
}
