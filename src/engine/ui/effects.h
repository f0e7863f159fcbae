#pragma once
// Mesh effects of the graphic on the same object: a drop shadow, or an outline (four shadows).
#include "engine/render/graphic.h"

namespace engine {

class Shadow : public Component, public IMeshModifier {
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vector2 effectDistance{1, -1};
    bool useGraphicAlpha = true;

    void ModifyMesh(Mesh& mesh) override;
    void LoadFields(const Fields& fields) override;
    IMeshModifier* AsMeshModifier() override { return this; }

protected:
    // Puts a tinted, shifted copy of the current vertices under them.
    void ApplyShadow(Mesh& mesh, size_t count, size_t indexCount, Vector2 offset) const;
};

class Outline : public Shadow {
public:
    void ModifyMesh(Mesh& mesh) override;
};

}  // namespace engine
