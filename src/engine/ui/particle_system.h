#pragma once
// A small particle system drawn as a UI graphic: coloured quads emitted from the object's
// rectangle with a speed, spread, gravity, spin and lifetime (confetti, sparkles).
#include <random>
#include <vector>

#include "engine/render/graphic.h"

namespace engine {

class ParticleSystem : public Graphic {
public:
    ParticleSystem() { SetRaycastTarget(false); }
    struct Particle {
        Vector2 position;  // local rect space
        Vector2 velocity;
        float rotation = 0, spin = 0;
        float size = 10;
        float age = 0, lifetime = 1;
        Color color;
    };

    // Main settings.
    float duration = 2;
    bool looping = false;
    bool playOnAwake = true;
    float startLifetime = 2;
    float startSpeed = 600;
    float startSize = 24;
    float startSizeVariation = 0.5f;  // fraction of startSize
    Color startColor = Color::white();
    std::vector<Color> startColors;  // when set, each particle picks one at random
    float gravity = -900;            // units per second squared along y
    float spreadAngle = 60;          // degrees around `direction`
    float direction = 90;            // degrees, 90 = up
    float maxSpin = 360;             // degrees per second
    int maxParticles = 500;
    // Emission.
    float rateOverTime = 0;  // particles per second while playing
    int burstCount = 60;     // emitted at once when play starts
    bool fadeOut = true;     // alpha follows the remaining life

    void Play();
    void Stop(bool clear = false);
    void Clear() { particles_.clear(); }
    void Emit(int count);
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && elapsed_ < duration; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    void SetSeed(unsigned seed) { rng_.seed(seed); }
    // Advances the simulation (Update does this with the frame's delta).
    void Simulate(float dt);

    void PopulateMesh(Mesh& mesh, float pixelScale) override;
    void LoadFields(const Fields& fields) override;

protected:
    void Start() override;
    void Update() override;

private:
    float Random01() { return std::uniform_real_distribution<float>(0, 1)(rng_); }
    std::vector<Particle> particles_;
    std::mt19937 rng_{12345};
    bool playing_ = false;
    float elapsed_ = 0;
    float emitCarry_ = 0;
};

}  // namespace engine
