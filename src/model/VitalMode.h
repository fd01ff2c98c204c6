#pragma once

namespace vidar {

// How alive a head is drawn: awake with an energy level (1.0 fully awake, lower looks more
// tired), dozing, or asleep for the night. A new head starts awake with energy 1.0.
class VitalMode {
public:
    enum class Kind { awake, dozing, night };

    static constexpr VitalMode awake(double energy) { return VitalMode(Kind::awake, energy); }
    static constexpr VitalMode dozing() { return VitalMode(Kind::dozing, 0); }
    static constexpr VitalMode night() { return VitalMode(Kind::night, 0); }

    constexpr Kind kind() const { return m_kind; }
    constexpr bool isAwake() const { return m_kind == Kind::awake; }
    // The energy of an awake head; 0 for the other modes.
    constexpr double energy() const { return m_energy; }

    // Energies compare as floating-point numbers, so an energy that is not a number equals nothing.
    friend constexpr bool operator==(const VitalMode& a, const VitalMode& b)
    {
        if (a.m_kind != b.m_kind)
            return false;
        return a.m_kind != Kind::awake || a.m_energy == b.m_energy;
    }

private:
    constexpr VitalMode(Kind kind, double energy)
        : m_kind(kind)
        , m_energy(energy)
    {
    }

    Kind m_kind;
    double m_energy;
};

} // namespace vidar
