#pragma once

#include <QString>
#include <stdexcept>

namespace salida {

// Falla de un paso de la generación, con el texto que ve el usuario. La corrida se corta ahí:
// ningún paso siguiente corre sobre lo que el anterior no dejó hecho.
class FallaSalida : public std::runtime_error {
  public:
    explicit FallaSalida(const QString& texto)
        : std::runtime_error(texto.toStdString()), texto_(texto) {}
    const QString& texto() const { return texto_; }

  private:
    QString texto_;
};

}  // namespace salida
