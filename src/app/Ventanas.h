#pragma once

class QWidget;

// Ubica la ventana dentro de su padre (o de la pantalla): (ancho libre / divisorAncho,
// alto libre / divisorAlto). Con 2 y 3 queda centrada a lo ancho y a un tercio de altura.
void CentrarFormulario(QWidget* ventana, int divisorAncho, int divisorAlto);
