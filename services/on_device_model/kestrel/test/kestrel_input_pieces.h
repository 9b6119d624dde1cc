// Input pieces for the model interface's append calls, as tests build them.

#ifndef SERVICES_ON_DEVICE_MODEL_KESTREL_TEST_KESTREL_INPUT_PIECES_H_
#define SERVICES_ON_DEVICE_MODEL_KESTREL_TEST_KESTREL_INPUT_PIECES_H_

#include <cstdint>

#include "services/on_device_model/ml/didive_ml_api.h"

namespace on_device_model::kestrel::test {

inline DidiveMLInputPiece Token(uint32_t token) {
  DidiveMLInputPiece piece = {};
  piece.kind = kDidiveMLPieceToken;
  piece.token = token;
  return piece;
}

inline DidiveMLInputPiece Text(const char* text) {
  DidiveMLInputPiece piece = {};
  piece.kind = kDidiveMLPieceText;
  piece.text = text;
  return piece;
}

}  // namespace on_device_model::kestrel::test

#endif  // SERVICES_ON_DEVICE_MODEL_KESTREL_TEST_KESTREL_INPUT_PIECES_H_
