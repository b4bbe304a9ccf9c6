#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "quality/Calidad.h"

class QTreeWidget;
class QTreeWidgetItem;
class Sesion;
namespace Ui {
class frmCalidad;
}

// Ventana de calidad de los domicilios del lote actual: las calles escritas de varias formas
// (Intro unifica), los domicilios duplicados y lo que está fuera de lo común (Intro sobre una
// parcela la abre en la carga). Todo con el teclado.
class frmCalidad : public QDialog {
    Q_OBJECT
  public:
    explicit frmCalidad(Sesion& sesion, QWidget* padre = nullptr);
    ~frmCalidad() override;

    // Vuelve a revisar el lote y llena las tres listas.
    void Cargar();
    // Unifica el grupo elegido en la lista de calles (pide la forma que queda y confirma).
    void UnificarElegido();
    // Deshace la última unificación del operador en el lote, tras confirmar.
    void DeshacerUltima();
    // Lo que hace Intro en la lista que tiene el foco.
    void AbrirElegido();

    // Abre una parcela (rowid) en la carga; lo conecta la lista de lotes. Al volver se relee.
    std::function<void(qint64 id)> abrirParcela;
    // Pide la forma que queda en un grupo (propone la más usada; se puede escribir otra);
    // nada si se canceló. Las pruebas la reemplazan.
    std::function<std::optional<QString>(const calidad::GrupoCalle&)> elegirDestino;

    const calidad::Resultado& resultado() const { return resultado_; }
    QTreeWidget* trvCalles() const;
    QTreeWidget* trvDuplicados() const;
    QTreeWidget* trvFuera() const;
    QString tituloPestana(int i) const;

    static constexpr int kRolParcela = Qt::UserRole;    // rowid de la parcela
    static constexpr int kRolGrupo = Qt::UserRole + 1;  // índice del grupo de calles

  protected:
    void keyPressEvent(QKeyEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    void llenarCalles();
    void llenarHallazgos(QTreeWidget* arbol, const QList<calidad::Hallazgo>& hallazgos);
    const calidad::GrupoCalle* grupoElegido() const;

    Sesion& sesion_;
    std::unique_ptr<Ui::frmCalidad> ui_;
    calidad::Resultado resultado_;
};
