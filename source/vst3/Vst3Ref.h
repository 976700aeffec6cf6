#pragma once

// What the module's own VST3 wrappers share: the SDK's interfaces, and a reference holder.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstunits.h>
#pragma GCC diagnostic pop

#include <atomic>

namespace vantorel::vst3
{
inline bool sameIid (const Steinberg::TUID a, const Steinberg::TUID b) { return Steinberg::FUnknownPrivate::iidEqual (a, b); }

/** Holds one reference to an interface and drops it when destroyed. */
template <typename Interface>
class Ref
{
public:
    Ref() = default;
    explicit Ref (Interface* p) : ptr (p) {}
    ~Ref() { reset(); }
    Ref (const Ref&) = delete;
    Ref& operator= (const Ref&) = delete;
    Ref (Ref&& other) noexcept : ptr (other.ptr) { other.ptr = nullptr; }
    Ref& operator= (Ref&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            ptr = other.ptr;
            other.ptr = nullptr;
        }
        return *this;
    }

    /** A new reference to the interface `iid` of `object`, or null. */
    static Ref query (Steinberg::FUnknown* object, const Steinberg::TUID iid)
    {
        void* result = nullptr;
        if (object == nullptr || object->queryInterface (iid, &result) != Steinberg::kResultOk)
            return Ref();
        return Ref (static_cast<Interface*> (result));
    }

    void reset()
    {
        if (ptr != nullptr)
            ptr->release();
        ptr = nullptr;
    }

    Interface* get() const { return ptr; }
    Interface* operator->() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }

private:
    Interface* ptr = nullptr;
};

/** The count behind an object's addRef() and release(): one reference to start with, its
    creator's. */
class RefCount
{
public:
    Steinberg::uint32 add() noexcept { return ++count; }

    /** Drops a reference; deletes `owner` with the last. */
    template <typename Owner>
    Steinberg::uint32 release (Owner* owner) noexcept
    {
        const auto remaining = --count;
        if (remaining == 0)
            delete owner;
        return remaining;
    }

private:
    std::atomic<Steinberg::uint32> count { 1 };
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor" // SDK objects are released, never deleted through a base

/** IUnitInfo of a wrapper, answered by the object inside. */
class ForwardedUnitInfo : public Steinberg::Vst::IUnitInfo
{
public:
    using int32 = Steinberg::int32;
    using tresult = Steinberg::tresult;

    int32 PLUGIN_API getUnitCount() override { return units->getUnitCount(); }
    tresult PLUGIN_API getUnitInfo (int32 index, Steinberg::Vst::UnitInfo& info) override { return units->getUnitInfo (index, info); }
    int32 PLUGIN_API getProgramListCount() override { return units->getProgramListCount(); }
    tresult PLUGIN_API getProgramListInfo (int32 index, Steinberg::Vst::ProgramListInfo& info) override
    {
        return units->getProgramListInfo (index, info);
    }
    tresult PLUGIN_API getProgramName (Steinberg::Vst::ProgramListID list, int32 program, Steinberg::Vst::String128 name) override
    {
        return units->getProgramName (list, program, name);
    }
    tresult PLUGIN_API getProgramInfo (Steinberg::Vst::ProgramListID list, int32 program, Steinberg::Vst::CString attribute,
                                       Steinberg::Vst::String128 value) override
    {
        return units->getProgramInfo (list, program, attribute, value);
    }
    tresult PLUGIN_API hasProgramPitchNames (Steinberg::Vst::ProgramListID list, int32 program) override
    {
        return units->hasProgramPitchNames (list, program);
    }
    tresult PLUGIN_API getProgramPitchName (Steinberg::Vst::ProgramListID list, int32 program, Steinberg::int16 pitch,
                                            Steinberg::Vst::String128 name) override
    {
        return units->getProgramPitchName (list, program, pitch, name);
    }
    Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override { return units->getSelectedUnit(); }
    tresult PLUGIN_API selectUnit (Steinberg::Vst::UnitID unit) override { return units->selectUnit (unit); }
    tresult PLUGIN_API getUnitByBus (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 bus, int32 channel,
                                     Steinberg::Vst::UnitID& unit) override
    {
        return units->getUnitByBus (type, dir, bus, channel, unit);
    }
    tresult PLUGIN_API setUnitProgramData (int32 listOrUnit, int32 program, Steinberg::IBStream* data) override
    {
        return units->setUnitProgramData (listOrUnit, program, data);
    }

protected:
    explicit ForwardedUnitInfo (Ref<Steinberg::Vst::IUnitInfo> inner) : units (std::move (inner)) {}

    Ref<Steinberg::Vst::IUnitInfo> units;
};

/** IConnectionPoint of a wrapper, answered by the object inside. */
class ForwardedConnectionPoint : public Steinberg::Vst::IConnectionPoint
{
public:
    Steinberg::tresult PLUGIN_API connect (IConnectionPoint* other) override { return connection->connect (other); }
    Steinberg::tresult PLUGIN_API disconnect (IConnectionPoint* other) override { return connection->disconnect (other); }
    Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) override { return connection->notify (message); }

protected:
    explicit ForwardedConnectionPoint (Ref<Steinberg::Vst::IConnectionPoint> inner) : connection (std::move (inner)) {}

    Ref<Steinberg::Vst::IConnectionPoint> connection;
};

#pragma GCC diagnostic pop

/** Wraps a component JUCE's factory made; takes over the caller's reference to it and
    returns one to the wrapper (see BlockSplittingComponent.cpp). */
Steinberg::Vst::IComponent* wrapComponent (Steinberg::Vst::IComponent* juceComponent);

/** Wraps an edit controller JUCE's factory made; takes over the caller's reference to it and
    returns one to the wrapper (see EditorViewSequence.cpp). */
Steinberg::Vst::IEditController* wrapController (Steinberg::Vst::IEditController* juceController);
} // namespace vantorel::vst3
