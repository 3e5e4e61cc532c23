#pragma once

// Reading, writing and reading back a gauge's parameters over its cable or
// Bluetooth serial port, one command and one answer at a time, on the
// device's worker. The exchange starts from the data module's images, works
// on its own copy and hands the result back to the store before it reports
// to the main window (WM_DEVICEPARAMS: 0 read finished, 1 no answer or
// refused; a write ends with the action back at daNone).

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "engine/params/AmplifierParams.h"
#include "engine/params/DeviceParamsStore.h"
#include "engine/params/ParamsStepContext.h"
#include "engine/radio/AntPayload.h"
#include "engine/workers/DeviceWorkEnv.h"

namespace quorix {

class tDevice;

class tDeviceParamsExchange {
  public:
    explicit tDeviceParamsExchange(tDeviceParamsStore& store) : store_(store) {}
    tDeviceParamsExchange(const tDeviceParamsExchange&) = delete;
    tDeviceParamsExchange& operator=(const tDeviceParamsExchange&) = delete;

    // Installs the exchange's sending and answer hooks into `env`; both
    // this object and `env` must outlive the workers that use it.
    void Bind(tDeviceWorkEnv& env);
    // The device set is rebuilt: the exchanges' state kept per device number
    // is dropped. Only while no worker and no radio callback uses it.
    void Reset();

    // The worker took a parameter action over: the exchange starts.
    void SendStep(tDevice& device, int devIdx, tDeviceWorkEnv& env);
    // An answer part while a parameter action runs.
    void Answer(tDevice& device, int devIdx, tDeviceWorkEnv& env, bool isError, bool isEndChars);
    // The worker's check of a radio exchange's answer wait: the current
    // step goes out again, or the exchange ends after its last try. The
    // step state a radio exchange shares with the callback thread (step,
    // sub step, tries, wait tick, first-message flag) is only touched here,
    // in SendStep and in the two Receive calls, under the exchange's lock.
    void AntTimeout(tDevice& device, int devIdx, tDeviceWorkEnv& env);
    // A radio gauge's answer to a read request or a write message; called
    // on the radio link's callback thread while the action runs. `bytes`
    // are numbered as the answers are described: byte 0 the channel, bytes
    // 1 to 8 the payload (see AntParamsAnswerBytes).
    void ReceiveAntDeviceParams(tDevice& device, int devIdx, tDeviceWorkEnv& env,
                                std::span<const std::uint8_t> bytes);
    void ReceiveAntSetAck(tDevice& device, int devIdx, tDeviceWorkEnv& env,
                          std::span<const std::uint8_t> bytes);
    // A radio gauge's payload (P0 to P7) while a parameter action runs, as
    // the radio events hand it over: to the write or the read, with its
    // bytes numbered as those expect.
    void ReceiveAntAnswer(tDevice& device, int devIdx, tDeviceWorkEnv& env, const tAntPayload& payload);

  private:
    struct tWork {
        // The worker and the radio callback thread take turns on the step
        // state and the image.
        std::mutex M;
        tParamsImages Images;
        bool AntSent = false;  // a radio message of this exchange went out
        tAmplifierWalk Walk;
        std::string AnswerWord;  // the word the answer to the last write must carry
    };
    // One call's step context and the exchange's own state beside it.
    struct tCtx : tParamsStepCtx {
        tWork& W;
    };

    tWork& WorkOf(int devIdx);
    static tCtx CtxOf(tDevice& device, int devIdx, tDeviceWorkEnv& env, tWork& w);
    void Start(tCtx& c);
    void DoGet(tCtx& c);
    void DoSet(tCtx& c);
    void DoGetAnt(tCtx& c);
    void DoSetAnt(tCtx& c);
    void ReadAnswer(tCtx& c, bool isEndChars);
    void WriteAnswer(tCtx& c);
    void ReadError(tCtx& c);
    void ReadDone(tCtx& c);
    void WriteDone(tCtx& c);
    void Refuse(tCtx& c, std::string_view why);

    tDeviceParamsStore& store_;
    std::mutex mutex_;  // guards the map; each entry is its worker's own
    std::map<int, std::unique_ptr<tWork>> work_;
};

// The fixed roughness answer of the demonstration mode (switch D), with its
// final CR.
std::string DemoRoughnessAnswer();

}  // namespace quorix
