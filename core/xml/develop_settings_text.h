// Edits "int" and "float" parameters of a stored command document directly
// in its text, without parsing it. A parameter is found by the first
// occurrence of its complete start tag as the command-document writer puts
// it out, such as <int id="WBTint">; its value runs up to the next end tag of
// its type. New parameters go on a line of their own just before the first
// "</parameters>", so a document whose parameters element is in the empty
// form takes none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class DevelopSettingsText {
public:
    DevelopSettingsText() = default;
    explicit DevelopSettingsText(std::string text) : text_(std::move(text)) {}

    const std::string& GetText() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }

    // The decimal value after the open tag (as atoi reads it); 0 when the
    // text is shorter than 2 characters, the tag is missing or starts at one
    // of the first two characters, or no "</int>" follows it.
    std::int32_t GetRawInt(std::string_view openTag) const;
    // Replaces the tag and its value up to the following "</int>" by the tag
    // and "%d" of the value; false (text unchanged) when either is missing.
    bool ReplaceRawInt(std::string_view openTag, std::int32_t value);
    // Inserts "\t\t<tag><value></int>\n" before the first "</parameters>";
    // false when it is missing or starts at one of the first two characters.
    bool InsertRawInt(std::string_view openTag, std::int32_t value);
    // The same for "float" parameters, values as "%.6f".
    bool ReplaceRawFloat(std::string_view openTag, double value);
    bool InsertRawFloat(std::string_view openTag, double value);

    // "CroppedRotatedWidth" and "CroppedRotatedHeight"; true when both are
    // non-zero.
    bool GetCroppedRotatedSize(std::int32_t& width, std::int32_t& height) const;
    void SetCroppedRotatedSize(std::int32_t width, std::int32_t height);
    // "WBTemperature" and "WBTint"; true when the temperature is non-zero.
    bool GetWhiteBalance(std::int32_t& temperature, std::int32_t& tint) const;
    // "UseMultipliersForAsShotWhiteBalance".
    std::int32_t GetUseMultipliers() const;
    // Sets "ApplyWB" 1, the temperature, the tint and
    // "UseMultipliersForAsShotWhiteBalance" 0, each replaced or inserted.
    void SetWhiteBalance(std::int32_t temperature, std::int32_t tint);
    // Puts the crop quadrilateral back on the whole image (its eight points
    // on the corners and edge midpoints of the unit square) and zeroes the
    // straightening, the rotation, the crop flag and the cropped size.
    void ResetGeometry();

private:
    bool Replace(std::string_view openTag, std::string_view endTag, const std::string& value);
    bool Insert(std::string_view openTag, std::string_view endTag, const std::string& value);
    void SetInt(std::string_view id, std::int32_t value);
    void SetFloat(std::string_view id, double value);

    std::string text_;
};
