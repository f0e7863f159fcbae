#pragma once
// Text: rich text in the rectangle, drawn from a cached texture that is only rebuilt when the
// text, its settings, its size or its on-screen scale change.
#include <memory>
#include <optional>
#include <string>

#include "engine/render/graphic.h"
#include "engine/render/text_layout.h"
#include "engine/ui/layout.h"

namespace engine {

class Text : public Graphic, public ILayoutElement {
public:
    Text();

    const std::string& text() const { return text_; }
    void SetText(std::string value);
    float fontSize() const { return settings_.fontSize; }
    void SetFontSize(float v) { settings_.fontSize = v; }
    bool bold() const { return settings_.bold; }
    void SetBold(bool v) { settings_.bold = v; }
    bool italic() const { return settings_.italic; }
    void SetItalic(bool v) { settings_.italic = v; }
    TextAnchor alignment() const { return settings_.alignment; }
    void SetAlignment(TextAnchor a) { settings_.alignment = a; }
    bool wrap() const { return settings_.wrap; }
    void SetWrap(bool v) { settings_.wrap = v; }
    bool richText() const { return settings_.richText; }
    void SetRichText(bool v) { settings_.richText = v; }
    bool autoSize() const { return settings_.autoSize; }
    void SetAutoSize(bool v) { settings_.autoSize = v; }
    float minSize() const { return settings_.minSize; }
    float maxSize() const { return settings_.maxSize; }
    void SetMinSize(float v) { settings_.minSize = v; }
    void SetMaxSize(float v) { settings_.maxSize = v; }
    float lineSpacing() const { return settings_.lineSpacing; }
    void SetLineSpacing(float v) { settings_.lineSpacing = v; }
    const TextLayoutSettings& settings() const { return settings_; }

    // The layout for the current rectangle (recomputed when something changed).
    const TextLayout& layout();
    // The size used after auto size.
    float resolvedFontSize() { return layout().fontSize; }
    // The link id under a screen point (pixels, y up), if any.
    std::optional<std::string> FindLinkAt(Vector2 screenPoint);
    // Local (rect-space) position of the caret before character `index` of the plain text,
    // and the line height there.
    Vector2 CaretLocalPosition(size_t index, float* lineHeight = nullptr);

    const Texture2D* mainTexture() const override { return texture_.get(); }
    void PopulateMesh(Mesh& mesh, float pixelScale) override;
    void LoadFields(const Fields& fields) override;

    ILayoutElement* AsLayoutElement() final { return this; }
    float preferredWidth() const override;
    float preferredHeight() const override;

    size_t rasterCount() const { return rasterCount_; }  // texture rebuilds so far

private:
    TextLayoutSettings Effective() const;

    std::string text_;
    TextLayoutSettings settings_;
    std::shared_ptr<Texture2D> texture_;
    // Layout cache.
    TextLayout layout_;
    bool layoutValid_ = false;
    std::string layoutText_;
    TextLayoutSettings layoutSettings_;
    Vector2 layoutSize_{-1, -1};
    // Texture cache.
    bool rasterValid_ = false;
    float rasterScale_ = 0;
    float lastScale_ = 0;
    TextBox rasterBox_;
    size_t rasterCount_ = 0;
    // Preferred size cache.
    mutable std::string prefText_;
    mutable TextLayoutSettings prefSettings_;
    mutable float prefWidth_ = -1;
    mutable float prefHeightWidth_ = -1e9f;
    mutable float prefHeight_ = -1;
};

TextAnchor TextAnchorFromString(std::string_view name, TextAnchor def = TextAnchor::UpperLeft);

}  // namespace engine
