#pragma once

#include <QColor>
#include <QList>
#include <functional>

class QAbstractButton;
class QPushButton;
class QWidget;

// Medidas de las ventanas originales en twips (15 por píxel a 96 ppp).
constexpr int twips(int t) {
    return t / 15;
}

// Ubica la ventana dentro de su padre (o de la pantalla): (ancho libre / divisorAncho,
// alto libre / divisorAlto). Con 2 y 3 queda centrada a lo ancho y a un tercio de altura.
void CentrarFormulario(QWidget* ventana, int divisorAncho, int divisorAlto);

// Franja de fondo de la botonera lateral (picMant), con el color de la ventana principal.
QWidget* FranjaBotones(QWidget* padre);

// Un botón del arreglo cmdMant: índice, texto, ayuda y etiqueta con su código de acción.
struct DefBoton {
    int indice;
    const char* texto;
    const char* ayuda;
    const char* tag;
};
// Crea el botón, que Intro no pulsa por su cuenta, y llama a accion con él al pulsarlo.
QPushButton* BotonMant(const DefBoton& d, QWidget* padre,
                       const std::function<void(QAbstractButton*)>& accion);
// El botón del arreglo con ese índice; nullptr si no está.
QAbstractButton* BotonDeIndice(const QList<QAbstractButton*>& botones, int indice);

// Colores que comparten las ventanas.
namespace Colores {
// Fondo de la ventana principal; lo repiten el panel de inicio y las barras de botones.
inline constexpr QColor Fondo(100, 118, 162);
// Azul marino de los títulos de la bienvenida y de los marcos de la importación.
inline constexpr QColor Titulo(0, 0, 128);
}  // namespace Colores
