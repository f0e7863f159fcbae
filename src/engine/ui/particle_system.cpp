/*
 * Spawns particles inside the object's rectangle, moves them each frame and turns them into mesh
 * quads. Update hands the frame delta to Simulate, which emits what is due, then moves, ages and
 * removes particles; PopulateMesh only reads the resulting list. Play, Stop and Simulate share
 * playing_, elapsed_ and emitCarry_, while particles_ is independent of them, so particles in
 * flight finish their lives after a plain Stop.
 */
#include "engine/ui/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene/fields.h"
#include "engine/time/time.h"

namespace engine {

void ParticleSystem::Start() {
    if (playOnAwake) Play();
}

// Restarts the clock and drops the carried fraction but keeps living particles, so a second Play
// adds its burst on top of them.
void ParticleSystem::Play() {
    playing_ = true;
    elapsed_ = 0;
    emitCarry_ = 0;
    if (burstCount > 0) Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    if (clear) particles_.clear();
}

// Appends up to count particles and stops silently at maxParticles: with 480 alive and a limit of
// 500, a burst of 60 adds 20.
void ParticleSystem::Emit(int count) {
    Rect r = transform().rect();
    const float toRad = std::numbers::pi_v<float> / 180.0f;
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        Particle p;
        p.position = {r.x + Random01() * r.width, r.y + Random01() * r.height};
        // Half the spread lies on each side: direction 90 with spread 60 gives 60 to 120 degrees.
        float angle = (direction + (Random01() - 0.5f) * spreadAngle) * toRad;
        float speed = startSpeed * (0.5f + Random01() * 0.5f);
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        p.rotation = Random01() * 360;
        p.spin = (Random01() * 2 - 1) * maxSpin;
        p.size = startSize * (1 - startSizeVariation * Random01());
        p.lifetime = startLifetime * (0.75f + Random01() * 0.25f);
        // The index is capped because the float product can round up to startColors.size(), one
        // past the end.
        p.color = startColors.empty()
                      ? startColor
                      : startColors[std::min(startColors.size() - 1,
                                             static_cast<size_t>(Random01() * startColors.size()))];
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    if (playing_) {
        elapsed_ += dt;
        if (elapsed_ < duration || looping) {
            // The fraction is carried over so that low rates still emit: 30 per second at a dt of
            // 1/60 adds 0.5 a frame, one particle every second frame.
            emitCarry_ += rateOverTime * dt;
            int n = static_cast<int>(emitCarry_);
            emitCarry_ -= n;
            if (n > 0) Emit(n);
        }
        if (elapsed_ >= duration) {
            if (looping) {
                // Keeps the overshoot so loops don't drift: 2.1 with a duration of 2 continues at
                // 0.1. The lower bound avoids fmod by zero. A step spanning several loops still
                // fires one burst.
                elapsed_ = std::fmod(elapsed_, std::max(duration, 0.001f));
                if (burstCount > 0) Emit(burstCount);
            } else if (particles_.empty()) {
                playing_ = false;
            }
        }
    }
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity.y += gravity * dt;
        p.position += p.velocity * dt;
        p.rotation += p.spin * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    // A one-shot system counts as playing until its last particle dies, so isPlaying outlasts
    // isEmitting.
    if (playing_ && !looping && elapsed_ >= duration && particles_.empty()) playing_ = false;
}

void ParticleSystem::Update() {
    Simulate(Time::deltaTime());
}

void ParticleSystem::PopulateMesh(Mesh& mesh, float) {
    const float toRad = std::numbers::pi_v<float> / 180.0f;
    Color base = color();
    for (const auto& p : particles_) {
        float c = std::cos(p.rotation * toRad), s = std::sin(p.rotation * toRad);
        // ax and ay are half extents, so a size of 24 gives a strip 24 by 12.
        float h = p.size * 0.5f;
        // Confetti: a strip twice as wide as high.
        Vector2 ax{c * h, s * h}, ay{-s * h * 0.5f, c * h * 0.5f};
        Color col{p.color.r * base.r, p.color.g * base.g, p.color.b * base.b, p.color.a * base.a};
        // Full opacity for the first half of the life, then fading out.
        if (fadeOut && p.lifetime > 0) col.a *= std::clamp((1 - p.age / p.lifetime) * 2.0f, 0.0f, 1.0f);
        int a = mesh.AddVertex(p.position - ax - ay, col, {});
        int b = mesh.AddVertex(p.position - ax + ay, col, {});
        int d = mesh.AddVertex(p.position + ax + ay, col, {});
        int e = mesh.AddVertex(p.position + ax - ay, col, {});
        mesh.AddTriangle(a, b, d);
        mesh.AddTriangle(d, e, a);
    }
}

void ParticleSystem::LoadFields(const Fields& f) {
    Graphic::LoadFields(f);
    duration = f.GetFloat("duration", duration);
    looping = f.GetBool("looping", looping);
    playOnAwake = f.GetBool("playOnAwake", playOnAwake);
    startLifetime = f.GetFloat("startLifetime", startLifetime);
    startSpeed = f.GetFloat("startSpeed", startSpeed);
    startSize = f.GetFloat("startSize", startSize);
    startSizeVariation = f.GetFloat("startSizeVariation", startSizeVariation);
    startColor = f.GetColor("startColor", startColor);
    if (f.Has("startColors")) startColors = f.GetColors("startColors");
    gravity = f.GetFloat("gravity", gravity);
    spreadAngle = f.GetFloat("spreadAngle", spreadAngle);
    direction = f.GetFloat("direction", direction);
    maxSpin = f.GetFloat("maxSpin", maxSpin);
    maxParticles = f.GetInt("maxParticles", maxParticles);
    rateOverTime = f.GetFloat("rateOverTime", rateOverTime);
    burstCount = f.GetInt("burstCount", burstCount);
    fadeOut = f.GetBool("fadeOut", fadeOut);
}

}  // namespace engine
