/*
 * Adds tinted, shifted copies of a graphic's triangles to its mesh, beneath the real ones. The
 * drop shadow puts one copy at the front of the buffers; the outline rebuilds the mesh with four
 * diagonal copies and the original last. Both read the same colour, distance and alpha settings,
 * which LoadFields() fills.
 */
#include "engine/ui/effects.h"

#include "engine/scene/fields.h"

namespace engine {

void Shadow::ApplyShadow(Mesh& mesh, size_t count, size_t indexCount, Vector2 offset) const {
    // Copies of the original vertices go first (drawn first = underneath).
    std::vector<UIVertex> verts(mesh.vertices.begin(), mesh.vertices.begin() + static_cast<long>(count));
    std::vector<int> idx(mesh.indices.begin(), mesh.indices.begin() + static_cast<long>(indexCount));
    for (auto& v : verts) {
        v.position += offset;
        // A graphic at alpha 0.5 with the default effect alpha 0.5 gives a 0.25 shadow, so the
        // copy fades with its graphic.
        float a = useGraphicAlpha ? v.color.a * effectColor.a : effectColor.a;
        v.color = Color(effectColor.r, effectColor.g, effectColor.b, a);
    }
    int shift = static_cast<int>(verts.size());
    // The copies take the first slots, so the old indices must move up: with 4 vertices copied,
    // index 0 becomes 4.
    for (auto& i : mesh.indices) i += shift;
    mesh.vertices.insert(mesh.vertices.begin(), verts.begin(), verts.end());
    mesh.indices.insert(mesh.indices.begin(), idx.begin(), idx.end());
}

void Shadow::ModifyMesh(Mesh& mesh) {
    ApplyShadow(mesh, mesh.vertices.size(), mesh.indices.size(), effectDistance);
}

void Outline::ModifyMesh(Mesh& mesh) {
    Mesh original = mesh;
    Vector2 d = effectDistance;
    mesh.Clear();
    auto append = [&](const Mesh& m) {
        int base = static_cast<int>(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), m.vertices.begin(), m.vertices.end());
        for (int i : m.indices) mesh.indices.push_back(i + base);
    };
    for (Vector2 o : {Vector2{d.x, d.y}, Vector2{d.x, -d.y}, Vector2{-d.x, d.y}, Vector2{-d.x, -d.y}}) {
        Mesh copy = original;
        for (auto& v : copy.vertices) {
            v.position += o;
            float a = useGraphicAlpha ? v.color.a * effectColor.a : effectColor.a;
            v.color = Color(effectColor.r, effectColor.g, effectColor.b, a);
        }
        append(copy);
    }
    // Last in the index list, so it draws over the four tinted copies.
    append(original);
}

void Shadow::LoadFields(const Fields& f) {
    effectColor = f.GetColor("effectColor", effectColor);
    effectDistance = f.GetVector2("effectDistance", effectDistance);
    useGraphicAlpha = f.GetBool("useGraphicAlpha", useGraphicAlpha);
    SetEnabled(f.GetBool("enabled", enabled()));
}

}  // namespace engine
