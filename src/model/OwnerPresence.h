#pragma once

namespace vidar {

// One measurement of how present the owner is at the machine: the classified state and the idle
// seconds it was classified from. A plain value.
struct OwnerPresence {
    // Active with an energy (1.0, 0.8 or 0.6 by how recently the owner touched the machine), dozing
    // (away for a while during the day) or night (not active inside the night hours).
    class State {
    public:
        enum class Kind { active, dozing, night };

        static constexpr State active(double energy) { return State(Kind::active, energy); }
        static constexpr State dozing() { return State(Kind::dozing, 0); }
        static constexpr State night() { return State(Kind::night, 0); }

        constexpr Kind kind() const { return m_kind; }
        constexpr bool isActive() const { return m_kind == Kind::active; }
        // The energy of an active state; 0 for the others.
        constexpr double energy() const { return m_energy; }

        // Equal when the kinds are, and for active the energies too.
        friend constexpr bool operator==(const State& a, const State& b)
        {
            if (a.m_kind != b.m_kind)
                return false;
            return a.m_kind != Kind::active || a.m_energy == b.m_energy;
        }

    private:
        constexpr State(Kind kind, double energy)
            : m_kind(kind)
            , m_energy(energy)
        {
        }

        Kind m_kind;
        double m_energy;
    };

    State state { State::active(1.0) };
    double idleSeconds { 0 };

    bool operator==(const OwnerPresence&) const = default;
};

} // namespace vidar
