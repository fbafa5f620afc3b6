/*
 * Pins the text of each error number in a table and sweeps the numbers from -2 to 1000, so that a
 * changed text, a missing entry or an unexpected extra one fails.
 */
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace QorvexR::platform {
namespace {

TEST(Messages, EveryNumberHasItsText) {
  const std::map<int, std::string> expected = {
      {1, "ファイルがオープンできませんでした。"},
      {2, "無効なファイルハンドルです。"},
      {3, "未オープンエラー。"},
      {4, "シートナンバーエラー。"},
      {5, "書き込みエラー。"},
      {6, "動作モードエラー。"},
      {7, "データ種別エラー。"},
      {8, "エラー値。"},
      {9, "複合形式のファイルです。"},
      {20, "クリアエラー。"},
      {21, "コピーエラー。"},
      {22, "貼り付けエラー。"},
      {23, "挿入エラー。"},
      {24, "削除エラー。"},
      {31, "長さエラー。"},
      {32, "座標エラー。"},
      {33, "属性番号エラー。"},
      {34, "パラメータエラー。"},
      {35, "データがありません。"},
      {36, "データの終端。"},
      {37, "指定した変数が存在しません。"},
      {38, "改ページ数が制限を越えました。"},
      {40, "メモリエラー１。"},
      {41, "メモリエラー２。"},
      {50, "内部エラー。"},
      {100, "計算式エラー。"},
      {300, "ファイル作成エラー。"},
      {301, "Tempファイル作成エラー。"},
      {302, "Tempファイルオープンエラー。"},
      {303, "ストリームエラー。"},
      {304, "保護されたファイルです。"},
      {305, "二重オープンです。"},
      {306, "パスワードで保護されたファイルです。"},
      {400, "ミューテックスエラー。"},
      {401, "ファイル名が長すぎます。"},
      {402, "無効なファイル名。"},
      {403, "埋め込みバイナリエラーです。"},
  };
  EXPECT_EQ(ErrorMessageText(0), nullptr);
  for (int n = -2; n <= 1000; ++n) {
    // Zero gives a null pointer, checked above, while an unknown number gives the fallback text.
    if (n == 0) continue;
    const char* text = ErrorMessageText(n);
    // Must stop the test here, because the comparison below reads the text through this pointer.
    ASSERT_NE(text, nullptr) << n;
    auto it = expected.find(n);
    // Both branches become a std::string, so characters are compared and not addresses.
    EXPECT_EQ(text, it != expected.end() ? it->second : "存在しないエラーです。") << n;
  }
  EXPECT_STREQ(ErrorMessageText(11), "存在しないエラーです。");
  // The largest int lies far beyond the sweep.
  EXPECT_STREQ(ErrorMessageText(0x7FFFFFFF), "存在しないエラーです。");
}

}  // namespace
}  // namespace QorvexR::platform
