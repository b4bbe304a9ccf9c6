#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <array>

struct CampoFormato;

// Los 16 campos de una línea de parcelas. Son vistas sobre la línea cortada o sobre las copias
// en mayúsculas; valen mientras vivan la línea y este objeto.
struct CamposLinea {
    static constexpr int kCantidad = 16;
    std::array<QStringView, kCantidad> campos;
    std::array<QString, kCantidad> mayusculas;
};

// Los campos numéricos (orden 1, 2, 3, 4, 7, 9, 11, 13 y 15).
constexpr std::array<bool, CamposLinea::kCantidad> kCampoNumerico{
    true, true,  true, true,  false, false, true, false,
    true, false, true, false, true,  false, true, false};

// Lanza ErrorBase 5 si la fila tiene posiciones imposibles (desde menor que 1, hasta antes de
// desde), como el corte de un texto con esos argumentos.
void ExigirPosiciones(const CampoFormato& campo);

// Corta los campos de la línea con las filas del formato de orden 1 a 16: sin blancos a los
// lados y en mayúsculas desde el orden 9. Un campo sin fila en el formato no se toca.
void CortarCampos(const QList<CampoFormato>& formato, QStringView linea, CamposLinea& destino);
