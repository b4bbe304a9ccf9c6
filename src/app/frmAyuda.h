#pragma once

#include <QDialog>

class QTextBrowser;
class Sesion;

// Ventana de ayuda de la aplicación: muestra las páginas HTML de ayuda/ de la carpeta de Calix.
class frmAyuda : public QDialog {
    Q_OBJECT
  public:
    explicit frmAyuda(Sesion& sesion, QWidget* padre = nullptr);

    // Abre la página de contenido; si falta, avisa con el servicio de mensajes y da false.
    bool MostrarContenido();
    QTextBrowser* visor() const { return visor_; }

  private:
    Sesion& sesion_;
    QTextBrowser* visor_;
};
