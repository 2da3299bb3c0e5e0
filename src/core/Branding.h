/*
 * Holds the fixed texts that name the product and its maker. From them it builds the rights
 * notice, the version line and the window caption. Each accessor decodes its UTF-8 constant into a
 * new QString on every call.
 */
#pragma once

#include <QString>

namespace oruk {

// The nine texts that name the product and its maker.
namespace branding {
inline constexpr const char* kProductTitle = "O.R.U.K. 經絡能量分析系統";
inline constexpr const char* kProductSubtitle = "經絡能量分析工作站";
inline constexpr const char* kProductAcronym = "O.R.U.K.";
inline constexpr const char* kMakerLatinName = "Sorvan Enterprise Co., Ltd.";
inline constexpr const char* kMakerChineseName = "素凡事業有限公司";
inline constexpr const char* kWebAddress = "https://www.sorvan.example/";
inline constexpr const char* kServiceTel = "+886-2-0000-0000";
inline constexpr const char* kFax = "+886-2-0000-0001";
inline constexpr const char* kEmail = "service@sorvan.example";
} // namespace branding

// The texts that name the product and its maker.
struct Branding {
    // fromUtf8 is used because the titles hold Chinese characters, which decode correctly only as
    // UTF-8.
    static QString ProductTitle() { return QString::fromUtf8(branding::kProductTitle); }
    static QString ProductSubtitle() { return QString::fromUtf8(branding::kProductSubtitle); }
    static QString Acronym() { return QString::fromUtf8(branding::kProductAcronym); }
    static QString MakerLatin() { return QString::fromUtf8(branding::kMakerLatinName); }
    static QString MakerChinese() { return QString::fromUtf8(branding::kMakerChineseName); }
    static QString WebAddress() { return QString::fromUtf8(branding::kWebAddress); }
    static QString Telephone() { return QString::fromUtf8(branding::kServiceTel); }
    static QString Fax() { return QString::fromUtf8(branding::kFax); }
    static QString Email() { return QString::fromUtf8(branding::kEmail); }

    static QString RightsNotice() {
        return QStringLiteral("Copyright © ") + MakerLatin() + QStringLiteral(" All rights reserved.");
    }
    // The acronym is followed by the model label and the version number.
    static QString VersionText() { return Acronym() + QStringLiteral(" Kv-50 Version 6.5.0"); }
    // The caption is the full title and the subtitle, with the model label between them.
    static QString WindowCaption() { return ProductTitle() + QStringLiteral(" Kv-50 ") + ProductSubtitle(); }
};

} // namespace oruk
