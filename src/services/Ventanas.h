#pragma once

#include <QColor>

class QWidget;

// Medidas de las ventanas originales en twips (15 por píxel a 96 ppp).
constexpr int twips(int t) {
    return t / 15;
}

// Ubica la ventana dentro de su padre (o de la pantalla): (ancho libre / divisorAncho,
// alto libre / divisorAlto). Con 2 y 3 queda centrada a lo ancho y a un tercio de altura.
void CentrarFormulario(QWidget* ventana, int divisorAncho, int divisorAlto);

// Colores que comparten las ventanas.
namespace Colores {
// Fondo de la ventana principal; lo repiten el panel de inicio y las barras de botones.
inline constexpr QColor Fondo(100, 118, 162);
// Azul marino de los títulos de la bienvenida y de los marcos de la importación.
inline constexpr QColor Titulo(0, 0, 128);
}  // namespace Colores
