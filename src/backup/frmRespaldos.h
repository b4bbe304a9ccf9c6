#pragma once

#include <QDialog>
#include <QList>
#include <memory>

#include "backup/Respaldos.h"

class QPushButton;
class QTableWidget;
class Sesion;

namespace Ui {
class frmRespaldos;
}

// Copias de respaldo: la lista con fecha, motivo y totales; copiar ahora y restaurar. Con la base
// dañada (al arrancar) sólo restaura, y propone primero la copia buena más nueva.
class frmRespaldos : public QDialog {
    Q_OBJECT
  public:
    frmRespaldos(Sesion& sesion, bool baseDanada, QWidget* padre = nullptr);
    ~frmRespaldos() override;

    QTableWidget* grilla() const;
    QPushButton* cmdRespaldar() const;
    QPushButton* cmdRestaurar() const;
    QPushButton* cmdOtro() const;
    QPushButton* cmdCerrar() const;
    const QList<respaldo::Respaldo>& Copias() const { return copias_; }
    // Si se restauró una copia mientras la ventana estuvo abierta.
    bool Restaurada() const { return restaurada_; }

    void Cargar();
    void Respaldar();
    void Restaurar();
    void RestaurarOtro();

  private:
    bool restaurarArchivo(const QString& archivo, const QString& descripcion);

    Sesion& sesion_;
    bool danada_;
    bool restaurada_ = false;
    QList<respaldo::Respaldo> copias_;
    std::unique_ptr<Ui::frmRespaldos> ui_;
};
