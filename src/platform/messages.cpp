// The one table of the Japanese texts that the library returns for its error
// numbers, keyed as the component's string table keys them.
#include "platform/messages.h"

#include <algorithm>
#include <iterator>

namespace QorvexR::platform {
namespace {

// One row of the table. The search compares number alone, so a new row must go at its place in
// numeric order.
struct Message {
  int number;
  const char* key;
  const char* text;
};

// Sorted by number.
constexpr Message kMessages[] = {
    {1, "errDontOpen", "ファイルがオープンできませんでした。"},
    {2, "errFileHandle", "無効なファイルハンドルです。"},
    {3, "errNotOpen", "未オープンエラー。"},
    {4, "errSheetNo", "シートナンバーエラー。"},
    {5, "errWrite", "書き込みエラー。"},
    {6, "errAction", "動作モードエラー。"},
    {7, "errDataCat", "データ種別エラー。"},
    {8, "errErrorValue", "エラー値。"},
    {9, "errComboFile", "複合形式のファイルです。"},
    {20, "errClear", "クリアエラー。"},
    {21, "errCopy", "コピーエラー。"},
    {22, "errPaste", "貼り付けエラー。"},
    {23, "errInsert", "挿入エラー。"},
    {24, "errDelete", "削除エラー。"},
    {31, "errLength", "長さエラー。"},
    {32, "errLocate", "座標エラー。"},
    {33, "errAttr", "属性番号エラー。"},
    {34, "errParam", "パラメータエラー。"},
    {35, "errNoData", "データがありません。"},
    {36, "errEndOfData", "データの終端。"},
    {37, "errVarPoint", "指定した変数が存在しません。"},
    {38, "errBreakCount", "改ページ数が制限を越えました。"},
    {40, "errMemory1", "メモリエラー１。"},
    {41, "errMemory2", "メモリエラー２。"},
    {50, "errOther", "内部エラー。"},
    {100, "errFunction", "計算式エラー。"},
    {300, "errCreate", "ファイル作成エラー。"},
    {301, "errTempCreate", "Tempファイル作成エラー。"},
    {302, "errTempOpen", "Tempファイルオープンエラー。"},
    {303, "errStream", "ストリームエラー。"},
    {304, "errProtect", "保護されたファイルです。"},
    {305, "errDoubleOpen", "二重オープンです。"},
    {306, "errPassword", "パスワードで保護されたファイルです。"},
    {400, "errMutex", "ミューテックスエラー。"},
    {401, "errMaxFileName", "ファイル名が長すぎます。"},
    {402, "errInvalidFileName", "無効なファイル名。"},
    {403, "errEmbedFile", "埋め込みバイナリエラーです。"},
};

// Returned for any nonzero number without a row, so a caller gets a null pointer only for 0.
constexpr const char* kUnknown = "存在しないエラーです。";  // key "errError"

// Stops the build when a row is out of order, since the binary search could then miss numbers that
// are present. Equal numbers would pass this test, and the search would find the first of them.
static_assert(std::is_sorted(std::begin(kMessages), std::end(kMessages),
                             [](const Message& a, const Message& b) { return a.number < b.number; }));

}  // namespace

// The result points to a string literal, so it stays valid for the whole process and must not be
// freed.
const char* ErrorMessageText(int error_number) noexcept {
  if (error_number == 0) return nullptr;
  // Finds the first row whose number is not below the one asked, which still has to be compared:
  // 10 lands on the row for 20 and 500 on the end, so both give the unknown text.
  auto it = std::lower_bound(std::begin(kMessages), std::end(kMessages), error_number,
                             [](const Message& m, int n) { return m.number < n; });
  return (it != std::end(kMessages) && it->number == error_number) ? it->text : kUnknown;
}

}  // namespace QorvexR::platform
