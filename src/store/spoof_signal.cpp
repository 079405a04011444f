#include "store/spoof_signal.h"

#include "base/text_codec.h"

namespace halvera {

std::string SpoofSignalText(SpoofSignal signal) {
    switch (signal) {
        case SpoofSignal::SECOND_MAC:
            return Sjis(
                "別のMACアドレスがこのアドレスを名乗っています（ARP偽装またはIPアドレス重複）");
        case SpoofSignal::CONFLICT:
            return Sjis("ARP要求に二つのMACアドレスが応答しました（ARP偽装またはIPアドレス重複）");
        case SpoofSignal::OWN_ADDRESS:
            return Sjis(
                "別のMACアドレスが自ホストのアドレスを名乗っています（ARP偽装またはIPアドレス重複"
                "）");
        case SpoofSignal::GATEWAY:
            return Sjis(
                "デフォルトゲートウェイのアドレスに新しいMACアドレスが応答しています（ARP偽装）");
        case SpoofSignal::MANY_ADDRESSES:
            return Sjis(
                "一つのMACアドレスが他のノードのアドレスを三つ以上名乗っています（ARP偽装）");
    }
    return {};
}

}  // namespace halvera
