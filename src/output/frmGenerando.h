#pragma once

#include <QDialog>
#include <memory>

#include "output/AvanceGeneracion.h"
#include "output/Generacion.h"

class QLabel;
class QProgressBar;
class Sesion;

namespace Ui {
class frmGenerando;
}

// Avance de una generación de resultados: la etapa, los registros escritos y ESC para cancelar
// antes de las marcas. Modal mientras corre: nada más opera sobre la base entre tanto.
class frmGenerando : public QDialog, public salida::AvanceGeneracion {
    Q_OBJECT
  public:
    explicit frmGenerando(QWidget* padre = nullptr);
    ~frmGenerando() override;

    // Muestra la ventana con el puntero de espera, corre la generación, la cierra y muestra los
    // avisos de la generación (pregunta con los mensajes de la sesión si no se decidió otra cosa).
    salida::Generado Generar(Sesion& sesion, const QString& ruta,
                             salida::OpcionesGeneracion opciones = {});

    void Etapa(salida::EtapaGeneracion etapa) override;
    void Registros(qint64 escritos, qint64 total) override;
    void ProcesarEventos() override;
    bool Cancelado() override { return cancelado_; }
    void Terminado() override;

    QLabel* lblEtapa() const;
    QProgressBar* prgAvance() const;

  public Q_SLOTS:
    // ESC y el cierre de la ventana piden cancelar; la ventana se cierra cuando la corrida vuelve.
    void reject() override;

  private:
    std::unique_ptr<Ui::frmGenerando> ui_;
    bool cancelado_ = false;
    bool corriendo_ = false;
};
