#pragma once

#include <QMainWindow>

class QMdiArea;
class Sesion;

// Ventana principal: la primera que se carga; su carga conduce el arranque.
class MDI : public QMainWindow {
    Q_OBJECT
  public:
    explicit MDI(Sesion& sesion, QWidget* padre = nullptr);

    // Corre el arranque con la ventana de inicio. false: la aplicación debe terminar.
    bool Cargar(const QString& lineaComando);
    QMdiArea* area() const { return area_; }

  private:
    void graboIcono();

    Sesion& sesion_;
    QMdiArea* area_;
};
